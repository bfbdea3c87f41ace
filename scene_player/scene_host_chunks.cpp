// The host data of a scene stream in the framework's chunk files: one chunk
// per registered object, numbered in registration order (version 100), that
// holds the object's full type name and then its host data. The scene core
// only declares these passes, since it knows nothing of the chunk files.
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

uint32_t KyrStream::SaveHostChunks(ChunkWriter& file) {
    RegisterAll();
    uint32_t status = 0;
    for (size_t i = 0; i < registered_.size(); ++i) {
        file.begin_chunk(static_cast<uint32_t>(i), 100);
        status |= file.write_string(registered_[i]->GetType().GetName());
        status |= static_cast<uint32_t>(registered_[i]->SaveHostData(file));
        file.end_chunk();
    }
    ClearRegistration();
    return status;
}

uint32_t KyrStream::LoadHostChunks(ChunkReader& file) {
    RegisterAll();
    uint32_t open_status;
    while ((open_status = file.open_chunk()) == 0) {
        const uint32_t id = file.get_chunk_id();
        char key[1024];
        uint32_t status = file.read_string(key, sizeof key);
        if (status == 0 && id < registered_.size() && RewriteClassKey(key) == registered_[id]->GetType().GetName())
            status |= static_cast<uint32_t>(registered_[id]->LoadHostData(file));
        file.close_chunk();
        if (status != 0 && status != 1) {
            ClearRegistration();
            return status;
        }
    }
    ClearRegistration();
    return open_status;
}

}  // namespace vistrada
