/*
 * Runs a window that has its own GL context and its own ImGui context, and starts the desktop's
 * opener for an address. Opening makes the window, then the GL context, then ImGui, and the
 * destructor takes them down in reverse. Drawing and texture uploads first make this window's GL
 * context current, because other windows of the process have contexts of their own. Textures
 * belong to the dialog and live until it is destroyed.
 */
#include "platform/dialog_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <vector>

#include "platform/gl_window.h"

extern char** environ;

namespace vistrada::platform {

struct DialogWindow::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    std::vector<GLuint> textures;
};

std::unique_ptr<DialogWindow> DialogWindow::open(const std::string& title, int width, int height,
                                                 std::string& error) {
    if (!start_video()) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<DialogWindow> dialog(new DialogWindow());
    // From here on an early return runs the destructor, which releases just the parts made so far.
    dialog->native_ = std::make_unique<Native>();
    Native& native = *dialog->native_;
    // SDL keeps this attribute between contexts, so it is cleared to stay out of the main
    // context's share group.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    native.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!native.window) {
        error = std::string("cannot create the dialog window: ") + SDL_GetError();
        return nullptr;
    }
    native.context = SDL_GL_CreateContext(native.window);
    if (!native.context) {
        error = std::string("cannot create the dialog's GL context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(native.window, native.context);
    SDL_RaiseWindow(native.window);
    native.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(native.imgui);
    ImGui::GetIO().IniFilename = nullptr;  // no settings file next to the program
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(native.window, native.context);
    ImGui_ImplOpenGL2_Init();
    return dialog;
}

DialogWindow::~DialogWindow() {
    if (!native_) return;
    // ImGui is made last, so when it exists the window and GL context do too; the textures and
    // back ends must go while that context is current.
    if (native_->imgui) {
        ImGui::SetCurrentContext(native_->imgui);
        SDL_GL_MakeCurrent(native_->window, native_->context);
        if (!native_->textures.empty())
            glDeleteTextures(GLsizei(native_->textures.size()), native_->textures.data());
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(native_->imgui);
    }
    if (native_->context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(native_->context);
    }
    if (native_->window) SDL_DestroyWindow(native_->window);
}

bool DialogWindow::frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(native_->imgui);
    SDL_GL_MakeCurrent(native_->window, native_->context);
    // Cleared before the events are read, so the flags describe this call's events and `draw` can
    // already query them.
    escape_ = false;
    enter_ = false;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) open = false;
        // start_video turns off SDL's quit event for the last closed window, so the close box has
        // to be recognised by this event.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (event.type == SDL_KEYDOWN) {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE) escape_ = true;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) enter_ = true;
        }
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    int width = 0, height = 0;
    SDL_GetWindowSize(native_->window, &width, &height);
    // Set every frame, so the ImGui window always fills the SDL window.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(native_->window);
    // The frame is drawn even after a close; false only tells the caller to stop.
    return open;
}

void* DialogWindow::texture(const uint8_t* rgb, int width, int height) {
    SDL_GL_MakeCurrent(native_->window, native_->context);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows are packed: 5 pixels take 15 bytes, while the default alignment of 4 would step 16 and
    // skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    native_->textures.push_back(name);
    // The pointer only carries the GL name for ImGui's back end and must not be dereferenced.
    return reinterpret_cast<void*>(uintptr_t(name));
}

// True means that the process was started, not that the address was opened.
bool open_address(const std::string& address) {
    // Keep the opener's output away from the demo's terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    const int result = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

}  // namespace vistrada::platform
