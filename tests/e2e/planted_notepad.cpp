// A program named notepad.exe that someone could leave in a folder Windows searches before the
// system folder. When started it leaves "planted-notepad-ran.txt" beside itself, holding its
// command line, and exits: the file shows that it ran.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
    const char marker_name[] = "planted-notepad-ran.txt";
    char path[MAX_PATH + sizeof marker_name];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    char* folder_end = strrchr(path, '\\');
    if (folder_end == nullptr) return 1;
    strcpy(folder_end + 1, marker_name);
    FILE* marker = fopen(path, "w");
    if (marker == nullptr) return 1;
    fprintf(marker, "%s\n", GetCommandLineA());
    fclose(marker);
    return 0;
}
