// A temporary directory as drive C: with the field value buffers allocated;
// the custom page goes back to undefined afterwards.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "form/form.h"
#include "platform/dosfs.h"

class FormDrive : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        char t[] = "/tmp/tarv-form-XXXXXX";
        ASSERT_NE(::mkdtemp(t), nullptr);
        root = t;
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        alloc_field_values();
    }
    void TearDown() override {
        free_field_values();
        plat::dosfs_unmap_all();
        std::filesystem::remove_all(root);
        load_form_file();  // no file: the custom page is undefined again
    }
};
