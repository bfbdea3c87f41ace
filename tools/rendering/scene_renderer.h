// Drawing a scene file headless, as the scene player draws a scene layer:
// render states propagated, controllers, world data and bounds updated at
// the scene time, the camera's view set-up and depth partition, then the
// draw traversal through the OpenGL scene renderer.
//
// Outside a document the scene's images come from files beside the scene
// file: an image named "wood.png" (or "wood.png.1", cut before its second
// ".") is the file "wood.png" in the scene's folder, imported with the
// program's image importers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada {
class KyrCamera;
}

namespace vistrada::tools {

class SceneFileRenderer {
public:
    SceneFileRenderer();
    ~SceneFileRenderer();
    SceneFileRenderer(const SceneFileRenderer&) = delete;
    SceneFileRenderer& operator=(const SceneFileRenderer&) = delete;

    // Opens a hidden window of that size with the renderer, loads the scene
    // file with the images it names and binds it. False with `error` (and
    // the exit status in `status`) when any step fails.
    bool open(const std::string& path, int width, int height, std::string& error, int& status);

    // The camera of that index or camera-node name in the scene's camera
    // list (depth-first below the root); empty: the first. A scene without
    // cameras gets a default camera looking down -z at the root's bound, and
    // `notice` says so. False with `error` when nothing matches.
    bool choose_camera(const std::string& selector, std::string& error, std::string& notice);

    void set_background(const KyrColorRGB& color);
    // Draws the scene at that scene time; RGB, top row first.
    void render(float seconds, std::vector<uint8_t>& rgb);

    // The camera nodes' names, in camera-list order.
    std::vector<std::string> camera_names() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The default camera for a scene without one: a 45-degree perspective from
// +z, centred on the bound and far enough back to see all of it.
void FrameBoundWithDefaultCamera(KyrCamera& camera, const KyrSphere& bound, int width, int height);

}  // namespace vistrada::tools
