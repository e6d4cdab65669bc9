// Stand-ins for the files functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/win32.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile) { return {}; }
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) { return {}; }
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) { return {}; }
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) { return {}; }
BOOL CloseHandle(HANDLE handle) { return {}; }
BOOL DeleteFileW(LPCWSTR path) { return {}; }
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) { return {}; }
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) { return {}; }
BOOL FindClose(HANDLE search) { return {}; }
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity) { return {}; }
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int count, LPWSTR buffer,
                        int capacity) { return {}; }
HLOCAL LocalAlloc(UINT flags, size_t bytes) { return {}; }
HLOCAL LocalFree(HLOCAL memory) { return {}; }

#include "platform/backend.h"
#include "platform/faults.h"
#include "platform/testing.h"

namespace plat {
void resetFiles() {}
std::unique_ptr<Backend> makeSdlBackend() { return {}; }
namespace faults {
void arm(Call, unsigned, bool) {}
void reset() {}
Outcome check(Call) { return Outcome::Pass; }
unsigned count(Call) { return 0; }
bool armFromSpec(const std::string&, std::string& error) { error = "not yet"; return false; }
const char* name(Call) { return ""; }
}  // namespace faults
}  // namespace plat
