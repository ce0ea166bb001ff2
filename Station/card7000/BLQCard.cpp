#include "Station/card7000/BLQCard.h"

CBLQCard::~CBLQCard() = default;
