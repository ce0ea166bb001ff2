#include "Station/card7000/GVLCard.h"

CGVLCard::~CGVLCard() = default;
