#!/usr/bin/perl
# Prints what Palm::PDB reads from a PDB file, one field a line, for the interoperability test.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
print "name=$pdb->{name}\n";
print "type=$pdb->{type}\n";
print "creator=$pdb->{creator}\n";
printf "ctime=%d\n", $pdb->{ctime};
printf "count=%d\n", scalar @{$pdb->{records}};
for my $record (@{$pdb->{records}}) {
  my $flags = join(",", sort keys %{$record->{attributes} // {}});
  printf "record id=%06X category=%d flags=%s data=%s\n", $record->{id}, $record->{category} // -1, $flags,
    unpack("H*", $record->{data});
}
