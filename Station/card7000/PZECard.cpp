#include "PZECard.h"

CPZECard::~CPZECard() = default;
