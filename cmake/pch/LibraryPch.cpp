// Compiles the libraries' shared precompiled header.
