#include "Station/en8io/tests/engthefiles_fixture.h"
