#pragma once
// The two format readers behind import_model; each returns its parts before
// the shared finishing steps.

#include "zuv_resource/editor/model.hpp"

namespace zuv_resource::model_formats {

zuv_base::Result<std::vector<ModelPart>> import_gltf(std::string_view path,
                                                     std::span<const std::uint8_t> bytes,
                                                     const ReadFile& read_file);
zuv_base::Result<std::vector<ModelPart>> import_obj(std::string_view path,
                                                    std::span<const std::uint8_t> bytes,
                                                    const ReadFile& read_file);

}  // namespace zuv_resource::model_formats
