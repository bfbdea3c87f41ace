/* A PE32 DLL whose exports pe_sample.dll imports: two by name, one by
   ordinal only. */
int helper_one(int value) { return value + 1; }
int helper_two(int value) { return value + 2; }
int helper_three(int value) { return value + 3; }

__attribute__((stdcall)) int DllMain(void* module, unsigned reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
