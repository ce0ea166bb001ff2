#include "PZJCard.h"

CPZJCard::~CPZJCard() = default;
