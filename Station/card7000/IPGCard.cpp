#include "IPGCard.h"

CIPGCard::~CIPGCard() = default;
