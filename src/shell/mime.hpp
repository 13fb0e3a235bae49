// MIME types by file-name extension, for the asset table and the local image files.
// Pure function, safe from any thread.
#pragma once

#include <string_view>

namespace tessary::shell {

// The MIME type for a path's extension (ASCII case-insensitive);
// "application/octet-stream" for an unknown one.
std::string_view mime_type_for(std::string_view path);

// True for the image types that the local-file scheme serves.
bool is_image_mime_type(std::string_view mime);

}  // namespace tessary::shell
