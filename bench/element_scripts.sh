# Sourced by the benchmarks of element-wise statements. $ten holds ten
# statements of one operator each and $fourteen one statement of fourteen
# operators, all over r into e. write_element_scripts writes, in the current
# directory, setup.gw, which makes r (1,000 values spread to 1,000,000 by
# scaled copies: a statement holds at most 100 characters, so no longer
# data list fits in one) and e of the same size, then ten.gw and
# fourteen.gw, the set-up followed by those statements.
ten="e = r + r;
e = r - r;
e = r * 2;
e = r / 3;
e = -r;
e = sqrt(r);
e = sin(r);
e = cos(r);
e = ln(r);
e = abs(r);"
fourteen="e = sin(sqrt((sin(sqrt((r*0.000001+r)/3))+sqrt((r*0.000001+r)/3))*2.5))/7;"

write_element_scripts() {
  awk 'BEGIN {
    print "create array: a[1000];"
    for (i = 1; i <= 1000; i++) printf "a[%d] = %.6g;\n", i, 0.5 + i * 0.731
    copies = "1.00, 1.01, 1.02, 1.03, 1.04, 1.05, 1.06, 1.07, 1.08, 1.09"
    split(copies, factor, ", ")
    n = 1000
    split("a b c r", name, " ")
    for (k = 2; k <= 4; k++) {
      n *= 10
      printf "create array: %s[%d];\n%s = ", name[k], n, name[k]
      for (j = 1; j <= 10; j++) printf "%s%s*%s", (j > 1 ? ", " : ""), name[k - 1], factor[j]
      print ";"
    }
    print "delete array: a"; print "delete array: b"; print "delete array: c"
    print "create array: e[1000000];"
  }' > setup.gw
  { cat setup.gw; echo "$ten"; } > ten.gw
  { cat setup.gw; echo "$fourteen"; } > fourteen.gw
}
