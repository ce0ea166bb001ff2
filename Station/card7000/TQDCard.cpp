#include "Station/card7000/TQDCard.h"

CTQDCard::~CTQDCard() = default;
