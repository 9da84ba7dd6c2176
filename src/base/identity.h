// The program's identity: name, version, author and build.
#pragma once

inline constexpr char EngineName[] = "Vexlor";
inline constexpr char EngineVersion[] = "1.9.1";
inline constexpr char EngineAuthor[] = "Dravonne";
inline constexpr int EngineVersionMajor = 1;
inline constexpr int EngineVersionMinor = 9;
// Build width, decided by the compiler's pointer size.
inline constexpr const char* BuildText = sizeof(void*) == 8 ? "64 bits" : "32 bits";

// Date and time this program was built, as the compiler gives them.
extern const char BuildDate[];
extern const char BuildTime[];
