#include "framework/whole_file.h"

#include <cstdio>

#include "framework/end_write_hook.h"

namespace fq {

whole_file::~whole_file() { Discard(); }

std::string whole_file::TemporaryName(const std::string& path) { return path + ".part"; }

bool whole_file::Open(const std::string& path) {
    Discard();
    path_ = path;
    temporary_ = TemporaryName(path);
    file_ = std::fopen(temporary_.c_str(), "wb");
    return file_ != nullptr;
}

whole_file::status whole_file::Commit() {
    if (file_ == nullptr) return status::write_failed;
    std::FILE* f = file_;
    file_ = nullptr;
    // A write that failed on the way shows in the error flag or the flush.
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    status s = !written ? status::write_failed : !closed ? status::close_failed : status::ok;
    EndWriteEvent();
    if (s == status::ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) s = status::rename_failed;
    EndWriteEvent();
    if (s != status::ok) std::remove(temporary_.c_str());
    return s;
}

void whole_file::Discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
}

}  // namespace fq
