#include "zuv_editor_core/camera.hpp"

namespace zuv_editor {

void EditorCamera::smooth(float) {}
void EditorCamera::navigate(CameraAxes, bool, float) {
    flying = 0;
}
void EditorCamera::fly_to(Vec3 goal, float d, float h) {
    goal_target = goal;
    goal_distance = d;
    goal_height = h;
    flying = 1;
}
void EditorCamera::jump_to(Vec3 goal, float d, float h) {
    flying = 0;
    target = goal;
    distance = d;
    height = h;
}
Vec3 EditorCamera::eye() const {
    return target;
}
Mat4 EditorCamera::view_matrix() const {
    return Mat4{};
}
zuv_render::CameraView EditorCamera::camera(float) const {
    return {};
}

}  // namespace zuv_editor
