// The header the platform file reaches up to.
#pragma once
