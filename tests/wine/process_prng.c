/* A stand-in for Windows' bcryptprimitives.dll, for running the Windows build under Wine alone.
 * Wine 8.0 has no such DLL, and the Windows libvips imports ProcessPrng from it (Windows 10 and
 * later have it), so without this a program linking libvips does not start under Wine. Placed in
 * the private Wine prefix's system32 by scripts/windows/wine-run.sh; never shipped. */
#include <windows.h>
/* after windows.h, whose types it uses */
#include <ntsecapi.h>

/* Like the real one, fills the whole buffer with random bytes and reports success; a buffer larger
 * than RtlGenRandom takes at once is filled in parts. */
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
    while (size > 0) {
        const ULONG part = size > 0x40000000 ? 0x40000000 : (ULONG)size;
        if (!RtlGenRandom(data, part))
            return FALSE;
        data += part;
        size -= part;
    }
    return TRUE;
}
