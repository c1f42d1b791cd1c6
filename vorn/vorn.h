/* The identification service: a machine's composite identifier and its adapter-address list.
 *
 * A caller attaches once, selects what the composite identifier blends, queries, and releases:
 *
 *     vorn_handle service = NULL;
 *     if (vorn_attach("MyApp", &service) == VORN_OK) {
 *         char text[VORN_TEXT_SIZE];
 *         if (vorn_blend_setup(service, VORN_BLEND_ALL) == VORN_OK &&
 *             vorn_query(service, VORN_QUERY_COMPOSITE, text) == VORN_OK) puts(text);
 *         vorn_release(service);
 *     }
 *
 * A session reads the machine once, at its first query: every query of the session answers from
 * that reading, so its composite identifier and its adapter list agree. Attach again to read the
 * machine anew.
 */
#ifndef VORN_H
#define VORN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_service* vorn_handle;

/* Size of the text buffer every query writes into: at most 4095 characters and a NUL. */
#define VORN_TEXT_SIZE 4096

/* What vorn_query answers. */
enum vorn_query_kind {
    /* "COMPOSITE=" and 32 upper-case hexadecimal digits: stable on one machine, different on
       another, derived one-way from the blended attributes and the application identifier. */
    VORN_QUERY_COMPOSITE = 1,
    /* The 6-byte hardware addresses of the machine's adapters (loopback and all-zero ones left
       out, adapters that are down kept), each as 12 upper-case hexadecimal digits, ascending,
       without duplicates, separated by single blanks. */
    VORN_QUERY_ADAPTER_LIST = 2
};

/* The machine attributes vorn_blend_setup can select for the composite identifier. */
enum vorn_blend_attribute {
    VORN_BLEND_INSTALLATION = 1, /* the operating system installation's identity */
    VORN_BLEND_HARDWARE = 2,     /* the smallest permanent address of a physical adapter */
    VORN_BLEND_ALL = 3
};

/* Status codes: 0 is success. */
enum vorn_status {
    VORN_OK = 0,
    VORN_ERROR_INVALID_ARGUMENT = 101,       /* a null pointer, an empty identifier, an unknown bit */
    VORN_ERROR_OUT_OF_MEMORY = 102,
    VORN_ERROR_NOT_PREPARED = 103,           /* composite query before vorn_blend_setup */
    VORN_ERROR_UNKNOWN_QUERY = 104,
    VORN_ERROR_NO_IDENTITY = 105,            /* none of the selected attributes is present */
    VORN_ERROR_CRYPTO = 106,                 /* the platform's cryptography failed */
    VORN_ERROR_ADAPTERS_UNREADABLE = 107,    /* the adapter table cannot be read */
    VORN_ERROR_NO_ADAPTERS = 108,            /* no adapter has an address to list */
    VORN_ERROR_ADAPTER_LIST_TOO_LONG = 109,  /* more than 315 addresses: they would not fit */
    VORN_ERROR_IDENTITY_UNREADABLE = 110     /* a selected attribute's source exists but cannot be read */
};

/* Opens the service for the application named by application_id, a non-empty text that keeps
   its composite identifiers apart from other applications'. Sets *handle on success. */
int vorn_attach(const char* application_id, vorn_handle* handle);

/* Selects the attributes (vorn_blend_attribute bits, at least one) the composite identifier blends. */
int vorn_blend_setup(vorn_handle handle, unsigned attributes);

/* Writes the text of the query (vorn_query_kind) into text, VORN_TEXT_SIZE characters. On failure
   text is left as it was. */
int vorn_query(vorn_handle handle, int query, char* text);

/* Closes the service; the handle is not used again. A null handle is ignored. */
void vorn_release(vorn_handle handle);

#ifdef __cplusplus
}
#endif

#endif
