// find-all as a whole process: the release build, spawned over files that
// are written to the temporary folder for the run and removed after it.
#pragma once

namespace gleaner::bench {

void registerFindAll();

// The first argument that makes this program the measuring process of one
// find-all run: `gleaner-bench --measure-child PROGRAM ARGS...`.
inline constexpr const char* kMeasureChild = "--measure-child";
// Runs PROGRAM ARGS (`command`, null-terminated) and reports on fd 3; the
// program's exit status.
int measureChild(char** command);

}  // namespace gleaner::bench
