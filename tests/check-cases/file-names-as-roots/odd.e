not a mesh
