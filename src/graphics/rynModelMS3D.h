// MilkShape 3D meshes (*.ms3d, versions 3 and 4): the vertices and the
// triangles become a compiled model named after the file; the meshes and
// materials are read past. A file that stops early or has a wrong header
// logs why and makes no model.
#pragma once

#include <string>

#include "graphics/rynModel.h"

modelId ModelOpenMS3D(displayId display, const std::string& fileName);
