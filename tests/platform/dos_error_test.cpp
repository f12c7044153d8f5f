/*
 * Walks a table of host errno values, checking first the DOS error number each one becomes and
 * then the message text for that number.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"

using namespace plat;

TEST(DosError, ErrnoMapsToDosNumbersWithTexts) {
    struct Case { int err; int dos; const char* text; };
    const Case cases[] = {
        {ENOENT, 2, "File not found"},     {ENOTDIR, 3, "Path not found"},
        {EMFILE, 4, "Too many open files"}, {EACCES, 5, "Access denied"},
        {EPERM, 5, "Access denied"},       {EISDIR, 5, "Access denied"},
        {EBADF, 6, "Invalid handle"},      {ENOMEM, 8, "Insufficient memory"},
        {EXDEV, 17, "Not same device"},    {EROFS, 19, "Write protected"},
        {ENXIO, 21, "Drive not ready"},    {EIO, 31, "General failure"},
        {EAGAIN, 33, "Lock violation"},    {ENOSPC, 39, "Disk full"},
        {EDQUOT, 39, "Disk full"},         {EEXIST, 80, "File exists"},
        {EINVAL, 87, "Invalid parameter"}, {EHWPOISON, 31, "General failure"},
    };
    // The text is looked up from the expected number, not the returned one, so a wrong mapping and
    // a wrong text fail separately.
    for (const Case& c : cases) {
        EXPECT_EQ(dos_error_from_errno(c.err), c.dos) << c.err;
        EXPECT_STREQ(dos_error_text(c.dos), c.text) << c.dos;
    }
    // No errno in the table yields these numbers, so their texts are asked for directly; 9999
    // shows that an unlisted number gets a fallback text.
    EXPECT_STREQ(dos_error_text(18), "No more files");
    EXPECT_STREQ(dos_error_text(32), "Sharing violation");
    EXPECT_STREQ(dos_error_text(29), "Write fault");
    EXPECT_STREQ(dos_error_text(9999), "Unknown error");
}
