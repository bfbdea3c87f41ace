/* A PE32 DLL shaped like the carried modules: the module interface at export
   positions 0..3, the sound library's twelve entry points under their
   decorated names, data whose addresses need relocating, and imports from
   pe_helper.dll. Its code never runs on the test machine; the tests compare
   addresses and data. */
typedef struct FSOUND_STREAM FSOUND_STREAM;
#define API __attribute__((stdcall))

int value = 7;

int get_api_version(void) { return 7; }
void* get_classdesc(int index) { return index == 0 ? &value : 0; }
int get_classdesc_count(void) { return 0; }
const char* get_dll_name(void) { return "pe_sample.dll"; }

signed char API FSOUND_Stream_Close(FSOUND_STREAM* s) { return s != 0; }
FSOUND_STREAM* API FSOUND_Stream_Open(const char* n, unsigned m, int o, int l) { return (FSOUND_STREAM*)(n + m + o + l); }
int API FSOUND_GetError(void) { return 0; }
signed char API FSOUND_Init(int r, int c, unsigned f) { return (signed char)(r + c + (int)f); }
void API FSOUND_Close(void) {}
signed char API FSOUND_SetOutput(int t) { return (signed char)t; }
int API FSOUND_Stream_Play(int c, FSOUND_STREAM* s) { return c + (s != 0); }
signed char API FSOUND_Stream_SetTime(FSOUND_STREAM* s, int ms) { return (signed char)(ms + (s != 0)); }
int API FSOUND_Stream_GetTime(FSOUND_STREAM* s) { return s != 0; }
signed char API FSOUND_Stream_Stop(FSOUND_STREAM* s) { return s != 0; }
signed char API FSOUND_SetPan(int c, int p) { return (signed char)(c + p); }
signed char API FSOUND_SetBufferSize(int ms) { return (signed char)ms; }

/* Absolute addresses in data: each needs a relocation. */
int* pointer_to_value = &value;
void* position_table[3] = {(void*)get_api_version, (void*)get_classdesc, (void*)get_classdesc_count};

__attribute__((dllimport)) int helper_one(int);
__attribute__((dllimport)) int helper_two(int);
__attribute__((dllimport)) int helper_three(int);
int use_helpers(int x) { return helper_one(x) + helper_two(x) + helper_three(x); }

API int DllMain(void* module, unsigned reason, void* reserved) {
    (void)module;
    (void)reserved;
    return reason == 1;
}
