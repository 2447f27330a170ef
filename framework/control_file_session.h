#pragma once
// Opening and closing a component's control file: the file goes into the
// component's control_file; a failed open prints its text with the path and
// throws (28 unless the caller has its own code), a failed close prints its
// text and throws 11.
#include <string>

#include "framework/error_codes.h"

class modelobject;

namespace fq {

// Each text is followed by the path and `end`.
struct control_file_texts {
    const char* open_failed = "error opening ";
    const char* close_failed = "error closing ";
    const char* end = "\n";
};

void OpenControlFile(modelobject& owner, const std::string& path, const control_file_texts& texts = {},
                     const char* mode = "r", int code = kControlFileNotOpened);
// Nothing to do when no file is open; control_file is null afterwards.
void CloseControlFile(modelobject& owner, const std::string& path, const control_file_texts& texts = {});
// Closes without a check, as the release and the error paths do.
void CloseControlFileQuietly(modelobject& owner);

// Open for one scope: Close() on the regular path, Keep() to leave the file
// open for a later stage; a scope left by an exception closes it quietly.
class control_file_session {
public:
    control_file_session(modelobject& owner, const std::string& path, const control_file_texts& texts = {},
                         const char* mode = "r", int code = kControlFileNotOpened);
    ~control_file_session();
    control_file_session(const control_file_session&) = delete;
    control_file_session& operator=(const control_file_session&) = delete;

    void Close();
    void Keep() { owner_ = nullptr; }

private:
    modelobject* owner_;
    std::string path_;
    control_file_texts texts_;
};

}  // namespace fq
