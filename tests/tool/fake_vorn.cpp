// The identification service, answered from the test's script. Misuse fails the test: a call
// before a successful attach or after the release, a foreign handle, a second attach or release.
#include "fake_vorn.h"

#include "fake_calls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fake {

namespace {

Vorn state;
bool attached = false;
bool released = false;
char service_token;

// Fails the test when the tool uses the service without holding a handle it was given.
void check_handle(const char* name, vorn_handle handle) {
    if (!attached) ADD_FAILURE() << name << " without a successful vorn_attach";
    if (released) ADD_FAILURE() << name << " after vorn_release";
    if (handle != vorn_service_handle()) ADD_FAILURE() << name << " on a handle vorn_attach did not give";
}

VornCall named(const char* name) {
    VornCall call = {};
    call.name = name;
    return call;
}

}  // namespace

Vorn& vorn() { return state; }

void reset_vorn() {
    state = Vorn();
    attached = false;
    released = false;
}

vorn_handle vorn_service_handle() { return reinterpret_cast<vorn_handle>(&service_token); }

std::vector<std::string> vorn_call_names() {
    std::vector<std::string> names;
    for (const VornCall& call : state.calls) {
        if (call.name == "vorn_blend_setup") names.push_back(call.name + "(" + std::to_string(call.attributes) + ")");
        else if (call.name == "vorn_query") names.push_back(call.name + "(" + std::to_string(call.query) + ")");
        else names.push_back(call.name);
    }
    return names;
}

}  // namespace fake

using fake::state;

extern "C" int vorn_attach(const char* application_id, vorn_handle* handle) {
    fake::call_order.push_back("vorn_attach");
    fake::VornCall call = fake::named("vorn_attach");
    call.application_id_given = application_id != nullptr;
    if (application_id != nullptr) call.application_id = application_id;
    state.calls.push_back(call);
    if (fake::attached) ADD_FAILURE() << "vorn_attach called a second time";
    if (handle == nullptr) {
        ADD_FAILURE() << "vorn_attach given no place for the handle";
        return VORN_ERROR_INVALID_ARGUMENT;
    }
    if (state.attach_status != VORN_OK) return state.attach_status;
    *handle = fake::vorn_service_handle();
    fake::attached = true;
    return VORN_OK;
}

extern "C" int vorn_blend_setup(vorn_handle handle, unsigned attributes) {
    fake::call_order.push_back("vorn_blend_setup");
    fake::VornCall call = fake::named("vorn_blend_setup");
    call.attributes = attributes;
    state.calls.push_back(call);
    fake::check_handle("vorn_blend_setup", handle);
    return state.blend_setup_status;
}

extern "C" int vorn_query(vorn_handle handle, int query, char* text) {
    fake::call_order.push_back("vorn_query");
    fake::VornCall call = fake::named("vorn_query");
    call.query = query;
    call.text = text;
    state.calls.push_back(call);
    fake::check_handle("vorn_query", handle);
    if (text == nullptr) {
        ADD_FAILURE() << "vorn_query given no buffer";
        return VORN_ERROR_INVALID_ARGUMENT;
    }
    int status;
    const std::string* answer;
    if (query == VORN_QUERY_COMPOSITE) {
        status = state.composite_status;
        answer = &state.composite_text;
    } else if (query == VORN_QUERY_ADAPTER_LIST) {
        status = state.list_status;
        answer = &state.list_text;
    } else {
        ADD_FAILURE() << "vorn_query for an unknown query " << query;
        return VORN_ERROR_UNKNOWN_QUERY;
    }
    if (status != VORN_OK) return status;  // the buffer is left as it was
    if (answer->size() >= VORN_TEXT_SIZE) {
        ADD_FAILURE() << "scripted text longer than the service can give: " << answer->size();
        return VORN_ERROR_INVALID_ARGUMENT;
    }
    std::memcpy(text, answer->c_str(), answer->size() + 1);
    return VORN_OK;
}

extern "C" void vorn_release(vorn_handle handle) {
    fake::call_order.push_back("vorn_release");
    state.calls.push_back(fake::named("vorn_release"));
    fake::check_handle("vorn_release", handle);
    fake::released = true;
}
