/*
 * Opens a control file into its owner's control_file and closes it again, either with a checked
 * close that throws or with a quiet one. The session class ties this to a scope: its owner_
 * pointer is non-null as long as the destructor still has to close the file.
 */
#include "framework/control_file_session.h"

#include <cstdio>
#include <ostream>

#include "framework/held_files.h"
#include "framework/modelobject.h"

namespace fq {

void OpenControlFile(modelobject& owner, const std::string& path, const control_file_texts& texts,
                     const char* mode, int code) {
    if (mode[0] == 'r') fq::NoteInputFile(path, "the compiled control file");
    owner.control_file = std::fopen(path.c_str(), mode);
    if (owner.control_file != nullptr) return;
    *owner.out << texts.open_failed << path << texts.end;
    throw code;
}

void CloseControlFile(modelobject& owner, const std::string& path, const control_file_texts& texts) {
    std::FILE* f = owner.control_file;
    // Cleared before fclose, because the stream is unusable after it even on failure, and the
    // throw below must not leave a dangling pointer.
    owner.control_file = nullptr;
    if (f == nullptr || std::fclose(f) == 0) return;
    *owner.out << texts.close_failed << path << texts.end;
    throw kCloseFailed;
}

void CloseControlFileQuietly(modelobject& owner) {
    if (owner.control_file != nullptr) std::fclose(owner.control_file);
    owner.control_file = nullptr;
}

// texts_ copies pointers, not characters, so the texts must outlive the session.
control_file_session::control_file_session(modelobject& owner, const std::string& path,
                                           const control_file_texts& texts, const char* mode, int code)
    : owner_(&owner), path_(path), texts_(texts) {
    OpenControlFile(owner, path, texts, mode, code);
}

control_file_session::~control_file_session() {
    if (owner_ != nullptr) CloseControlFileQuietly(*owner_);
}

void control_file_session::Close() {
    modelobject* o = owner_;
    // Cleared first: if CloseControlFile throws, the destructor then leaves the owner alone, and a
    // second Close does nothing.
    owner_ = nullptr;
    if (o != nullptr) CloseControlFile(*o, path_, texts_);
}

}  // namespace fq
