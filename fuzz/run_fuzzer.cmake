# cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... -P run_fuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${CORPUS}/ DESTINATION ${WORK}/corpus)

# A line of two megabytes is made here rather than checked in. It runs once
# whole; the fuzzing itself keeps to smaller inputs.
string(REPEAT "x" 2097152 long_value)
file(WRITE ${WORK}/long_line.ini "[MENU1]\r\nLong=${long_value}\r\nB=b\r\n[OPTIONS]\r\nSpeed=50")
execute_process(COMMAND ${FUZZER} ${WORK}/long_line.ini RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed on the two-megabyte line (${rc})")
endif()

execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=65536 -timeout=20
                        -rss_limit_mb=2048 -print_final_stats=1
                        -artifact_prefix=${WORK}/ ${WORK}/corpus
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a failure (${rc}); the input is in ${WORK}")
endif()
