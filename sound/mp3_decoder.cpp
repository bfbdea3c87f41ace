// The module's only mpg123 user.
#include "sound/mp3_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "sound/fsound.h"

namespace vistrada::sound {

namespace {

// Where the compressed bytes come from: a copy of a memory block, or a
// window (offset, length) of an open file. mpg123 reads through these
// callbacks, so both kinds of source seek the same way.
struct Source {
    std::vector<uint8_t> bytes;
    int fd = -1;
    int64_t begin = 0;  // window in the file
    int64_t size = 0;
    int64_t position = 0;

    ~Source() {
        if (fd >= 0) ::close(fd);
    }

    ssize_t read(void* buffer, size_t count) {
        const int64_t left = size - position;
        if (left <= 0) return 0;
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(count)));
        if (fd < 0) {
            std::memcpy(buffer, bytes.data() + position, wanted);
            position += static_cast<int64_t>(wanted);
            return static_cast<ssize_t>(wanted);
        }
        ssize_t got;
        do {
            got = ::pread(fd, buffer, wanted, begin + position);
        } while (got < 0 && errno == EINTR);
        if (got > 0) position += got;
        return got;
    }

    off_t seek(off_t offset, int whence) {
        int64_t target;
        switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = position + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return -1;
        }
        if (target < 0 || target > size) return -1;
        position = target;
        return static_cast<off_t>(position);
    }
};

ssize_t read_source(void* handle, void* buffer, size_t count) {
    return static_cast<Source*>(handle)->read(buffer, count);
}

off_t seek_source(void* handle, off_t offset, int whence) {
    return static_cast<Source*>(handle)->seek(offset, whence);
}

void ensure_library() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

struct Mp3Decoder::Impl {
    mpg123_handle* handle = nullptr;
    std::unique_ptr<Source> source;
    long rate = 0;
    bool finished = false;

    ~Impl() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }

    int open(std::unique_ptr<Source> opened) {
        ensure_library();
        source = std::move(opened);
        int error = MPG123_OK;
        handle = mpg123_new(nullptr, &error);
        if (!handle) return fsound::kErrMemory;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
        // Stereo 16 bit at every MPEG rate: mono is doubled, nothing resampled.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rate_count = 0;
        mpg123_rates(&rates, &rate_count);
        for (size_t i = 0; i < rate_count; ++i) mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle, read_source, seek_source, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, source.get()) != MPG123_OK)
            return fsound::kErrFileBad;
        // A stream is an MP3 stream when its first frame decodes: getformat
        // parses up to it (skipping tags and a little junk).
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return fsound::kErrFileFormat;
        if (rate <= 0 || channels != 2 || encoding != MPG123_ENC_SIGNED_16) return fsound::kErrFileFormat;
        return fsound::kErrNone;
    }
};

Mp3Decoder::Mp3Decoder() : impl_(std::make_unique<Impl>()) {}
Mp3Decoder::~Mp3Decoder() = default;

int Mp3Decoder::open_memory(std::vector<uint8_t> data) {
    if (data.empty()) return fsound::kErrFileFormat;
    auto source = std::make_unique<Source>();
    source->size = static_cast<int64_t>(data.size());
    source->bytes = std::move(data);
    return impl_->open(std::move(source));
}

int Mp3Decoder::open_file(const char* path, int64_t offset, int64_t length) {
    auto source = std::make_unique<Source>();
    source->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source->fd < 0) return errno == ENOENT || errno == ENOTDIR ? fsound::kErrFileNotFound : fsound::kErrFileBad;
    struct stat status {};
    if (::fstat(source->fd, &status) != 0 || !S_ISREG(status.st_mode)) return fsound::kErrFileBad;
    if (offset > status.st_size) return fsound::kErrFileBad;
    source->begin = offset;
    source->size = status.st_size - offset;
    if (length > 0) source->size = std::min<int64_t>(source->size, length);
    return impl_->open(std::move(source));
}

int Mp3Decoder::rate() const { return static_cast<int>(impl_->rate); }

size_t Mp3Decoder::read(int16_t* out, size_t frames) {
    if (!impl_->handle || impl_->finished) return 0;
    size_t total = 0;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
    const size_t wanted = frames * 2 * sizeof(int16_t);
    // mpg123 may deliver less than asked (a frame boundary, a new format);
    // keep going until the request is full or the stream ends.
    while (total < wanted) {
        size_t done = 0;
        const int result = mpg123_read(impl_->handle, bytes + total, wanted - total, &done);
        total += done;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(impl_->handle, &rate, &channels, &encoding);
            if (rate == impl_->rate) continue;
            // A stream that changes its rate is not one piece of music:
            // it ends where the change comes.
            impl_->finished = true;
            break;
        }
        if (result == MPG123_OK) {
            if (done == 0) break;
            continue;
        }
        // MPG123_DONE, or an error the decoder cannot resync from: the
        // stream ends here.
        impl_->finished = true;
        break;
    }
    return total / (2 * sizeof(int16_t));
}

bool Mp3Decoder::seek(int64_t frame) {
    if (!impl_->handle) return false;
    impl_->finished = false;
    const off_t result = mpg123_seek(impl_->handle, static_cast<off_t>(std::max<int64_t>(frame, 0)), SEEK_SET);
    if (result < 0) {
        // Past the end (or a stream that cannot seek): nothing more to play.
        impl_->finished = true;
        return false;
    }
    return true;
}

}  // namespace vistrada::sound
