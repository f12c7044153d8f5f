// A temporary directory as drive C: with the field value buffers allocated;
// the custom page goes back to undefined afterwards.
#pragma once
#include "form/form.h"
#include "tests/support/temp_drive.h"

class FormDrive : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        alloc_field_values();
    }
    void TearDown() override {
        free_field_values();
        TempDrive::TearDown();
        load_form_file();  // no file: the custom page is undefined again
    }
};
