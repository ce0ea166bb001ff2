#include "coreio/TextFileArchiver.h"

CTextFileArchiver::CTextFileArchiver() = default;

CTextFileArchiver::~CTextFileArchiver() = default;
