set(GLINT_TEST_LAYER glintedit)
