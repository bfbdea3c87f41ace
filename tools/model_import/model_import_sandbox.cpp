/*
 * Runs a model import in a forked child, so that a crash, a hang or runaway memory use ends the
 * child and not the tool. The child limits its address space, does the work and sends status,
 * error and model through a pipe as length-prefixed fields; the parent reads them under a
 * deadline, reaps the child and rebuilds the model. Other changes the work makes to memory stay in
 * the child. If no pipe or child can be had, the work runs in the calling process without these
 * limits.
 */
#include "tools/model_import/model_import_sandbox.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "tools/cli/exit_status.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, so
// both are checked.
#define VISTRADA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VISTRADA_ADDRESS_SANITIZER 1
#endif

namespace vistrada::tools {

namespace {

// ---- What the child hands back: a few length-prefixed fields ----

void PutBytes(std::string& into, const void* data, size_t size) {
    // The length is written in the machine's own byte order, which suffices because both ends are
    // the same program. "abc" takes 8 + 3 = 11 bytes, and an empty field just the 8 of its length.
    const uint64_t length = size;
    into.append(reinterpret_cast<const char*>(&length), sizeof length);
    into.append(static_cast<const char*>(data), size);
}
void PutString(std::string& into, const std::string& text) { PutBytes(into, text.data(), text.size()); }

struct Reader {
    const std::string& data;
    size_t at = 0;
    // Once false it stays false, and each later Take returns an empty string.
    bool ok = true;

    std::string Take() {
        uint64_t length = 0;
        if (!ok || data.size() - at < sizeof length) return ok = false, std::string();
        std::memcpy(&length, data.data() + at, sizeof length);
        at += sizeof length;
        // Comparing with what remains, rather than adding length to the position, cannot overflow,
        // and it rejects an oversized length before anything is allocated.
        if (data.size() - at < length) return ok = false, std::string();
        std::string field = data.substr(at, size_t(length));
        at += size_t(length);
        return field;
    }
};

// Deserialise reads the fields in exactly this order, so both must change together. Numbers travel
// as decimal text: a duration of 1.5 is sent as "1.500000".
std::string Serialise(int status, const std::string& error, const ImportedModel& model) {
    std::string out;
    PutString(out, std::to_string(status));
    PutString(out, error);
    PutBytes(out, model.scene.data(), model.scene.size());
    PutString(out, std::to_string(model.images.size()));
    for (const SceneImage& image : model.images) {
        PutString(out, image.name);
        PutBytes(out, image.bytes.data(), image.bytes.size());
        PutString(out, image.source);
    }
    PutString(out, model.summary.ToJson().dump());
    PutString(out, std::to_string(model.duration));
    return out;
}

bool Deserialise(const std::string& data, int& status, std::string& error, ImportedModel& model) {
    Reader in{data};
    // Cut-off data gives empty fields, which the number and JSON parsers refuse by throwing. On
    // false the model may be partly filled.
    try {
        status = std::stoi(in.Take());
        error = in.Take();
        const std::string scene = in.Take();
        model.scene.assign(scene.begin(), scene.end());
        const size_t images = std::stoul(in.Take());
        // Checking ok ends the loop early when the count promises more images than the data holds.
        for (size_t i = 0; i < images && in.ok; ++i) {
            SceneImage image;
            image.name = in.Take();
            const std::string bytes = in.Take();
            image.bytes.assign(bytes.begin(), bytes.end());
            image.source = in.Take();
            model.images.push_back(std::move(image));
        }
        model.summary = ImportSummary::FromJson(nlohmann::ordered_json::parse(in.Take()));
        model.duration = std::stof(in.Take());
    } catch (const std::exception&) {
        return false;
    }
    return in.ok;
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // A pipe may take just part of a large result, so the rest is offered again. After an
        // error the result stays short, and the parent rejects it when reading the fields.
        const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote <= 0) return;
        done += size_t(wrote);
    }
}

[[noreturn]] void RunChild(int fd, const std::function<int(ImportedModel&, std::string&)>& work,
                           const ModelImportSandbox::Limits& limits) {
#ifndef VISTRADA_ADDRESS_SANITIZER
    // The sanitizer reserves terabytes of address space up front.
    const rlimit memory{limits.memory_bytes, limits.memory_bytes};
    // Beyond this limit allocations fail, which normally surfaces as the bad_alloc caught below.
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)limits;
#endif
    ImportedModel model;
    std::string error;
    int status = kInternalError;
    try {
        status = work(model, error);
    } catch (const std::bad_alloc&) {
        error = "the model needs more than the memory limit";
        status = kDataError;
    } catch (const std::exception& failure) {
        error = failure.what();
        status = kDataError;
    }
    WriteAll(fd, Serialise(status, error, model));
    ::close(fd);
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    // The exit code is 0 whatever the outcome, since the real status is in the data.
    _exit(0);
}

// Everything the child writes, until it closes the pipe or the time is up.
bool ReadUntilClosed(int fd, int seconds, std::string& data) {
    // A steady clock keeps the deadline unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLIN, 0};
        // Waits at most a second per round; a timeout or a signal leads back to the deadline
        // check.
        const int ready = ::poll(&wait, 1, int(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.append(buffer, size_t(got));
    }
}

}  // namespace

int ModelImportSandbox::Run(const std::function<int(ImportedModel&, std::string&)>& work, const Limits& limits,
                            ImportedModel& out, std::string& error) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return work(out, error);
    // Flushed before the fork, or buffered output would be copied into the child and could be
    // written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return work(out, error);
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        RunChild(pipe_ends[1], work, limits);
    }
    ::close(pipe_ends[1]);
    // The parent's write end is closed by now; were it open, the read would not see the end of the
    // data. Reading comes before waitpid because a child with a large result blocks on a full pipe
    // until someone drains it.
    std::string data;
    const bool finished = ReadUntilClosed(pipe_ends[0], limits.seconds, data);
    ::close(pipe_ends[0]);
    // Without the kill, waitpid would wait for a child that may not end.
    if (!finished) ::kill(child, SIGKILL);
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    if (!finished) {
        error = "reading the model took longer than " + std::to_string(limits.seconds) + " seconds";
        return kDataError;
    }
    int status = 0;
    // The result counts only if the child exited normally and all its fields arrived; the status
    // is then the one the work returned.
    if (WIFEXITED(wait_status) && Deserialise(data, status, error, out)) return status;
    // Shifting by 30 turns bytes into whole gigabytes, rounded down: 4294967296 gives 4.
    if (WIFSIGNALED(wait_status))
        error = std::string("the model reader failed (") + strsignal(WTERMSIG(wait_status)) +
                "); the model is broken or needs more than " + std::to_string(limits.memory_bytes >> 30) +
                " GB of memory";
    else
        error = "the model reader failed; the model is broken or needs more than " +
                std::to_string(limits.memory_bytes >> 30) + " GB of memory";
    return kDataError;
}

}  // namespace vistrada::tools
