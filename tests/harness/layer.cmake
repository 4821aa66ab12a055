set(GLINT_TEST_LAYER glintcore)
