// Korvastelin's operations, declared for the tests; main in Korvastelin.cpp is their one caller.
#pragma once

#include "platform/platform.h"

#include <map>
#include <string>
#include <vector>

const int TEMP_PATH_SIZE = 1024;
const int REPORT_PATH_SIZE = 1100;
const int COMPUTER_NAME_SIZE = 1024;
const int COMMAND_LINE_SIZE = 4096;

// The exit status of a run whose report could not be written, not whole or not put in place; the
// console says why.
const int EXIT_REPORT_NOT_WRITTEN = -2;
// The exit status of a run whose viewer did not start.
const int EXIT_VIEWER_NOT_STARTED = -1;

// Adapter address key (upper-case hex, two digits a byte) to "=> " and the adapter's description.
extern std::map<std::string, std::string> adapter_descriptions;

// Fills report_path with the temporary folder and "KorvastelinOutput.txt". False, with the reason
// on the console, when the temporary folder is unknown or its path longer than 1023 characters.
bool build_report_path(char (&report_path)[REPORT_PATH_SIZE]);

// The entries of an adapter-address list: one pair of enclosing quotes dropped, upper-cased, split
// at every blank. Never empty: an empty list gives one empty entry.
std::vector<std::string> adapter_list_entries(const std::string& adapter_list);

// The address key of an adapter record: two upper-case hex digits for each of AddressLength bytes.
std::string address_key(const IP_ADAPTER_INFO& adapter);

// Reads the operating system's adapter table into adapter_descriptions. 1 when no buffer could be
// allocated, else 0, whether or not the table could be read.
int load_adapter_descriptions();

// One "MAC=" line for each entry of the adapter-address list, in its order, each followed by seven
// blanks, the adapter's description text (empty when no adapter has the address) and "\r\n".
std::string format_mac_lines(const std::string& adapter_list);

// Starts Notepad on the report without waiting for it: the system folder's, else the Windows
// folder's, else the first in PATH's full-path folders, never one found by name alone. False, after
// printing "CreateProcess failed (<code>).", when it could not be started; the code is
// ERROR_FILE_NOT_FOUND when no Notepad was found.
bool launch_viewer(const char* report_path);
