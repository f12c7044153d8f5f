// A temporary directory as drive C: (the current drive) for in-process tests;
// unmapped and removed after each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dosfs.h"
#include "tests/support/files.h"

namespace test_support {

class TempDrive : public ::testing::Test {
protected:
    std::string root;   // the host directory of drive C:

    void SetUp() override {
        dir_ = std::make_unique<TempDir>("tarv-drive");
        root = dir_->path;
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
    }
    void TearDown() override {
        plat::dosfs_unmap_all();
        dir_.reset();
    }

    // Writes a file under C:\ (`rel` with '/'), making its directories.
    std::string put(const std::string& rel, const std::string& bytes = "x") const {
        return dir_->file(rel, bytes);
    }

private:
    std::unique_ptr<TempDir> dir_;
};

}  // namespace test_support
