#include "Station/card7000/PZECard.h"

CPZECard::~CPZECard() = default;
