#pragma once
// The application built in-process in a scratch folder, to drive its loop,
// menu and waits directly. The working directory is the folder while it
// lives; the release runs at the end unless the set-up failed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/modapuzr.h"

namespace fqtest {

class in_process_application {
public:
    in_process_application(const std::filesystem::path& dir, const std::string& control_file) {
        std::filesystem::current_path(dir);
        std::snprintf(control_, sizeof control_, "%s", control_file.c_str());
        app = std::make_unique<ModellApplication>(os, 2, argv_, 1);
    }
    ~in_process_application() {
        if (app && app->reader != nullptr) {
            try {
                app->ClearMemory();
            } catch (int) {
            }
        }
        std::filesystem::current_path(before_);
    }
    in_process_application(const in_process_application&) = delete;
    in_process_application& operator=(const in_process_application&) = delete;

    std::ostringstream os;
    std::unique_ptr<ModellApplication> app;

private:
    std::filesystem::path before_ = std::filesystem::current_path();
    char program_[9] = "darudizi";
    char control_[64] = {};
    char* argv_[3] = {program_, control_, nullptr};
};

}  // namespace fqtest
