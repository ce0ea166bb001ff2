#include "coreio/HeaderBinFileArchiver.h"

CHeaderBinFileArchiver::CHeaderBinFileArchiver() : CBinFileArchiver(kHeaderLength), m_eFileType(QTFFileType_Default) {}

CHeaderBinFileArchiver::~CHeaderBinFileArchiver() = default;
