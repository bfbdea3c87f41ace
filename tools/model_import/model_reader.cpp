#include "tools/model_import/model_reader.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <filesystem>

namespace vistrada::tools {

namespace {

// Assimp's messages end with a newline or two; one line reads better.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "Assimp cannot read it" : text;
}

bool Finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The first mesh with a position that is not a finite number, as a reason.
std::string NonFinitePositions(const aiScene& scene) {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            if (!Finite(mesh.mVertices[v]))
                return "mesh " + std::to_string(m) + " ('" + mesh.mName.C_Str() + "'): vertex " + std::to_string(v) +
                       " has a position that is not a finite number";
    }
    return {};
}

// Assimp drops faces whose indices name no vertex and says so only as a
// warning: such a model is broken, not to be shown with holes.
std::string BrokenByWarning(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings)
        if (warning.find("out-of-range") != std::string::npos || warning.find("out of range") != std::string::npos)
            return warning;
    return {};
}

}  // namespace

// Collects Assimp's warnings and errors for the time of one read. Assimp's
// logger is process-wide; it is made for the read and removed after it.
class ModelReader::WarningLog {
public:
    explicit WarningLog(std::vector<std::string>& warnings) {
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        // The logger owns and deletes its streams.
        Assimp::DefaultLogger::get()->attachStream(new Collector(warnings),
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    ~WarningLog() { Assimp::DefaultLogger::kill(); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

private:
    class Collector : public Assimp::LogStream {
    public:
        explicit Collector(std::vector<std::string>& warnings) : warnings_(warnings) {}
        // "Warn,  T0: the message\n": the message alone.
        void write(const char* message) override {
            std::string text = message ? message : "";
            const size_t colon = text.find(": ");
            if (colon != std::string::npos) text.erase(0, colon + 2);
            warnings_.push_back(OneLine(text));
        }

    private:
        std::vector<std::string>& warnings_;
    };
};

unsigned ModelReader::PostProcessing() {
    // Texture coordinates stay as Assimp gives them: with v up from the
    // image's bottom row, as the player samples its images.
    return aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_GenSmoothNormals |
           aiProcess_SortByPType;
}

ModelReader::ModelReader() : importer_(std::make_unique<Assimp::Importer>()) {}
ModelReader::~ModelReader() = default;

const aiScene* ModelReader::ReadFile(const std::string& path, std::string& error) {
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    // A FIFO or a device would never end.
    if (!std::filesystem::is_regular_file(status)) {
        error = std::filesystem::exists(status) ? "not a regular file" : "no such file";
        return nullptr;
    }
    WarningLog log(warnings_);
    return Check(importer_->ReadFile(path, PostProcessing()), error);
}

const aiScene* ModelReader::ReadMemory(std::span<const uint8_t> bytes, const std::string& format_hint,
                                       std::string& error) {
    if (bytes.empty()) {
        error = "the model is empty";
        return nullptr;
    }
    WarningLog log(warnings_);
    return Check(importer_->ReadFileFromMemory(bytes.data(), bytes.size(), PostProcessing(), format_hint.c_str()),
                 error);
}

const aiScene* ModelReader::Check(const aiScene* scene, std::string& error) {
    if (!scene) {
        error = OneLine(importer_->GetErrorString());
        // Sizes the file claims that no memory holds.
        if (error == "std::bad_alloc") error = "the model claims more data than memory holds (Assimp ran out of memory)";
        return nullptr;
    }
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        error = scene->mNumMeshes == 0 ? "the model holds no mesh to show"
                                       : "the model is incomplete (Assimp could not read all of it)";
        return nullptr;
    }
    if (!scene->mRootNode) {
        error = "the model has no node hierarchy";
        return nullptr;
    }
    if (std::string problem = BrokenByWarning(warnings_); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    if (std::string problem = NonFinitePositions(*scene); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    return scene;
}

}  // namespace vistrada::tools
