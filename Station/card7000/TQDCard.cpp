#include "TQDCard.h"

CTQDCard::~CTQDCard() = default;
