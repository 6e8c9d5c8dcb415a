# Script: writes the definition of BuildInfo::BuildTimeUtc to OUTPUT.
string(TIMESTAMP now "%Y-%m-%d %H:%M UTC" UTC)
file(WRITE ${OUTPUT}
     "#include \"screens/shell/BuildInfo.h\"\nconst char* const quorvane::BuildInfo::BuildTimeUtc = \"${now}\";\n")
