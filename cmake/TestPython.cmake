# The interpreter that runs the test scripts: TEST_PYTHON, a command for
# add_test and execute_process (Python3::Interpreter names the same
# interpreter). Each whole-run case starts one, so its start-up counts many
# times over:
#   - the python3 found on PATH may be a version manager's shim, a script that
#     starts the real interpreter anew at every run; the real one, as it
#     reports itself, is resolved here once;
#   - -S skips the site module, and with it whatever the interpreter's
#     site-packages import at every start (.pth files); the scripts use the
#     standard library alone.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE real_python
                OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE resolved)
if(NOT resolved EQUAL 0 OR NOT IS_ABSOLUTE "${real_python}" OR NOT EXISTS "${real_python}")
  set(real_python ${Python3_EXECUTABLE})
endif()
set_property(TARGET Python3::Interpreter PROPERTY IMPORTED_LOCATION ${real_python})
set(TEST_PYTHON ${real_python} -S)
