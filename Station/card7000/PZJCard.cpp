#include "Station/card7000/PZJCard.h"

CPZJCard::~CPZJCard() = default;
