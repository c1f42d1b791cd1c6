// A link-time fake of the identification service: scripted statuses and texts, recorded calls.
#pragma once

#include "vorn/vorn.h"

#include <string>
#include <vector>

namespace fake {

// One call on the service and what it was given.
struct VornCall {
    std::string name;                // "vorn_attach", "vorn_blend_setup", "vorn_query", "vorn_release"
    bool application_id_given;       // vorn_attach: the identifier was not null
    std::string application_id;      // vorn_attach
    unsigned attributes;             // vorn_blend_setup
    int query;                       // vorn_query
    char* text;                      // vorn_query: the buffer it was to write into
};

struct Vorn {
    int attach_status = VORN_OK;
    int blend_setup_status = VORN_OK;
    int composite_status = VORN_OK;
    std::string composite_text;  // written, with its NUL, when composite_status is VORN_OK
    int list_status = VORN_OK;
    std::string list_text;       // written, with its NUL, when list_status is VORN_OK
    std::vector<VornCall> calls;
};

Vorn& vorn();

// Forgets every script and record: every call succeeds, both texts empty.
void reset_vorn();

// The handle vorn_attach gives on success.
vorn_handle vorn_service_handle();

// The calls in order, each as its name with the argument that selects what it does:
// "vorn_attach", "vorn_blend_setup(3)", "vorn_query(1)", "vorn_release".
std::vector<std::string> vorn_call_names();

}  // namespace fake
