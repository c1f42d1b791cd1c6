// A program named notepad.exe that someone could leave in a folder Windows searches before the
// system folder. When started it leaves "planted-notepad-ran.txt" beside itself, holding its
// command line, and exits: the file shows that it ran. The file appears whole: it is written under
// another name first.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
    const char marker_name[] = "planted-notepad-ran.txt";
    const char partial_name[] = "planted-notepad-ran.partial";
    char marker[MAX_PATH + sizeof marker_name];
    char partial[MAX_PATH + sizeof partial_name];
    DWORD length = GetModuleFileNameA(nullptr, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    char* folder_end = strrchr(marker, '\\');
    if (folder_end == nullptr) return 1;
    folder_end[1] = '\0';
    strcpy(partial, marker);
    strcat(partial, partial_name);
    strcat(marker, marker_name);
    FILE* file = fopen(partial, "w");
    if (file == nullptr) return 1;
    fprintf(file, "%s\n", GetCommandLineA());
    if (fclose(file) != 0) return 1;
    return MoveFileExA(partial, marker, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
