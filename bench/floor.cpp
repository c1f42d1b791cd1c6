// The floor bench/run holds Korvastelin against: the least a C++ program can do to leave a report
// behind. It writes one small file into the temporary folder and exits. With --viewer it also
// starts "notepad <file>" from PATH without waiting for it, as the tool starts its viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/BenchFloorOutput.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return 1;
    std::fputs("Host Name=floor\nVersion=0\n", file);
    if (std::fclose(file) != 0) return 1;

    if (argc > 1 && std::strcmp(argv[1], "--viewer") == 0) {
        char program[] = "notepad";
        char* arguments[] = {program, &path[0], nullptr};
        pid_t viewer = 0;
        if (posix_spawnp(&viewer, program, nullptr, nullptr, arguments, environ) != 0) return 1;
    }
    return 0;
}
