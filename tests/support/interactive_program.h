#pragma once
// A program run with its standard input and output as pipes, for tests that
// talk to it while it runs: read its output as it comes, send signals, type
// answers. The child runs at most a pipe page ahead of what the test has
// read, so a test must read while it waits. Every wait has a deadline; a
// child still running when the object goes is killed, so a failing test
// never hangs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fqtest {

class InteractiveProgram {
public:
    using clock = std::chrono::steady_clock;

    InteractiveProgram() = default;
    InteractiveProgram(const InteractiveProgram&) = delete;
    InteractiveProgram& operator=(const InteractiveProgram&) = delete;
    ~InteractiveProgram() {
        Kill();
        CloseInput();
        if (out_fd_ >= 0) ::close(out_fd_);
    }

    // Starts program with args in dir; standard error joins the output.
    // Entries "NAME=value" of environment replace or add to the inherited
    // environment.
    bool Start(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
        // A write to a child that has gone must fail, not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        // Close-on-exec, so that no other child inherits the pipe ends; dup2
        // clears the flag on the child's own copies.
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        // Everything the child needs is prepared before fork: after it only
        // async-signal-safe calls are allowed.
        const std::string where = dir.string();
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> settings = environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& s : environment) replaced = replaced || s.compare(0, name.size(), name) == 0;
            if (!replaced) settings.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& s : settings) envp.push_back(s.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) {
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            return false;
        }
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::signal(SIGPIPE, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (::chdir(where.c_str()) != 0) ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_fd_ = in[1];
        out_fd_ = out[0];
        // The smallest pipe the system allows (a page): a child that writes
        // on blocks until the test has read, so that it cannot run to its
        // end unseen, on a busy machine, before a signal the test sends on
        // what it has read.
        ::fcntl(out_fd_, F_SETPIPE_SZ, 4096);
        ::fcntl(out_fd_, F_SETFL, ::fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Reads output until text appears at or after position from, the output
    // ends, or the timeout passes; true when the text was found.
    bool ReadUntil(const std::string& text, std::chrono::milliseconds timeout, std::size_t from = 0) {
        const auto deadline = clock::now() + timeout;
        for (;;) {
            if (output_.find(text, from) != std::string::npos) return true;
            if (!ReadSome(deadline)) return output_.find(text, from) != std::string::npos;
        }
    }

    bool Write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(in_fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Signal(int signal_number) const { return pid_ > 0 && ::kill(pid_, signal_number) == 0; }

    void CloseInput() {
        if (in_fd_ >= 0) ::close(in_fd_);
        in_fd_ = -1;
    }

    // Reads the rest of the output and waits for the end; the exit status,
    // or -1 after a timeout (the child is then killed) or an abnormal end.
    int WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = clock::now() + timeout;
        while (ReadSome(deadline)) {
        }
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (r < 0 || clock::now() >= deadline) break;
            ::usleep(2000);
        }
        Kill();
        return -1;
    }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    const std::string& output() const { return output_; }

private:
    // One read of what is there, waiting at most until deadline; false at
    // the end of the output or when the deadline has passed.
    bool ReadSome(clock::time_point deadline) {
        if (out_fd_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{out_fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return false;
        char buf[8192];
        const ssize_t n = ::read(out_fd_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        ::close(out_fd_);
        out_fd_ = -1;
        return false;
    }

    pid_t pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::string output_;
};

}  // namespace fqtest
